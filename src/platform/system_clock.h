#pragma once

#include <QElapsedTimer>

#include "platform/seams.h"

namespace kavrun {

class SystemClock : public Clock {
  public:
    SystemClock();
    std::int64_t monotonicMs() override;
    void sleepMs(int milliseconds) override;
    Text timestamp() override;

  private:
    QElapsedTimer timer_;
};

// Dispatches the Qt events that are waiting.
class QtEventPump : public EventPump {
  public:
    void dispatchPending() override;
};

}  // namespace kavrun
