/*
 * Backs the clock seam with Qt: milliseconds count from construction, sleeps block the calling
 * thread, and timestamps are local time in GBK; the event pump delivers posted events, then
 * pending ones.
 */
#include "platform/system_clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include "platform/gbk.h"

namespace kavrun {

SystemClock::SystemClock() {
    timer_.start();
}

std::int64_t SystemClock::monotonicMs() {
    return timer_.elapsed();
}

void SystemClock::sleepMs(int milliseconds) {
    // A zero or negative wait returns at once.
    if (milliseconds > 0) {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
}

Text SystemClock::timestamp() {
    return gbk::fromUnicode(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

void QtEventPump::dispatchPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace kavrun
