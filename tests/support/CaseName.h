#pragma once
// A readable name for one row of a parameterised test, made from the row's
// description: letters and digits kept, each run of anything else one '_'.
//
//   INSTANTIATE_TEST_SUITE_P(Rows, SomeTest, ::testing::ValuesIn(rows()),
//                            [](const auto& info) { return caseName(info.param.what); });

#include <cctype>
#include <string>
#include <string_view>

inline std::string caseName(std::string_view text)
{
    std::string name;
    bool gap = false;
    for (const char ch : text) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            if (gap && !name.empty()) name += '_';
            name += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? std::string("_") : name;
}
