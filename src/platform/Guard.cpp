#include "Guard.h"

#include "DialogSeam.h"

#include <QString>
#include <exception>

namespace plat {

bool guarded(const std::function<void()>& handler)
{
    QString text;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("予期しないエラーが発生しました");
    }
    // Shown after the handler has unwound, outside the catch: the box runs
    // an event loop of its own.
    messageBox(nullptr, QStringLiteral("エラー"), text, mb::Ok | mb::IconStop);
    return false;
}

} // namespace plat
