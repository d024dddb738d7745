// Root of every engine class. Engine objects are always deleted through this
// virtual destructor, so a list of Obj* can own objects of any engine type.
// No state; any thread.
#pragma once

class Obj {
public:
    virtual ~Obj() {}
};
