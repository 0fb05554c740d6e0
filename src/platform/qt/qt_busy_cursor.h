#pragma once

#include "platform/busy_cursor.h"

namespace kavrun {

// The application-wide override cursor, Qt's busy shape.
class QtBusyCursor : public BusyCursor {
  public:
    void show() override;
    void restore() override;
};

}  // namespace kavrun
