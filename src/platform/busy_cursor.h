#pragma once

namespace kavrun {

// The busy cursor over the program's windows while a long wait runs on the
// GUI thread; the windows stay live underneath.
class BusyCursor {
  public:
    virtual ~BusyCursor() = default;
    virtual void show() = 0;
    // Takes back one show; the cursor is as before once every show is taken back.
    virtual void restore() = 0;
};

// Shows the busy cursor for its own lifetime, so every path restores it.
class BusyCursorScope {
  public:
    explicit BusyCursorScope(BusyCursor& cursor) : cursor_(cursor) { cursor_.show(); }
    ~BusyCursorScope() { cursor_.restore(); }
    BusyCursorScope(const BusyCursorScope&) = delete;
    BusyCursorScope& operator=(const BusyCursorScope&) = delete;

  private:
    BusyCursor& cursor_;
};

}  // namespace kavrun
