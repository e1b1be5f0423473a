// One waiting load of the image broker: the resource, the state it is for
// (null: shared by every subscriber) and what the load needs of that state,
// taken when it was queued, so that no load ever reads a state (which a page
// may delete meanwhile).
#pragma once

#include "base/GfString.h"

#include <memory>

class State;
class URL;

struct ResourceEntry {
    // The image name: the key of the image cache the result goes under.
    GfString name;
    std::shared_ptr<URL> url;
    // Only compared, never dereferenced.
    const State* state = nullptr;
    // The file sent, expanded and encoded for the state.
    GfString file;
    unsigned long imageGroup = 0;
};
