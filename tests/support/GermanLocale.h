#pragma once
// Puts the C library's locale and Qt's default locale to German (de_DE.UTF-8,
// decimal comma) while it lives, as LC_ALL=de_DE.UTF-8 does for the whole
// program: Qt sets the C library's locale from the environment when the
// application starts. When the machine has no such locale it builds one into
// a temporary folder with localedef, if it can; active() tells whether the
// locale is in force.

#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <string>

class GermanLocale {
public:
    GermanLocale();
    ~GermanLocale();
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    bool active() const { return active_; }
    // Why it is not active, for a skipped test.
    static const char* reason()
    {
        return "no de_DE.UTF-8 locale here and none could be generated (localedef, Debian's locales; "
               "make test generates it as root or through sudo)";
    }

private:
    void generate();

    std::string saved_;
    QLocale oldQt_;
    QTemporaryDir dir_;
    bool setLocPath_ = false;
    bool active_ = false;
};
