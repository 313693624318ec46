#include "platform/oda/OdaDriver.h"

#include <QMutex>
#include <map>

namespace oda {

namespace {
QMutex g_mutex;
std::map<QString, std::function<std::unique_ptr<IDriver>()>> &registry()
{
    static std::map<QString, std::function<std::unique_ptr<IDriver>()>> r;
    return r;
}
} // namespace

void RegisterDriver(const QString &kind, std::function<std::unique_ptr<IDriver>()> factory)
{
    QMutexLocker lock(&g_mutex);
    registry()[kind] = std::move(factory);
}

std::unique_ptr<IDriver> CreateDriver(const QString &kind)
{
    // The factory runs outside the lock: a factory may create the driver it wraps.
    std::function<std::unique_ptr<IDriver>()> factory;
    {
        QMutexLocker lock(&g_mutex);
        auto it = registry().find(kind);
        if (it == registry().end())
            return nullptr;
        factory = it->second;
    }
    return factory();
}

} // namespace oda
