// Where the media manager shows a stream, as its users name it: the visual
// state of a panel element. The manager's users make it and the manager
// converts it back into their type (State::of); here it is only a name.
#pragma once

class MediaTarget {
protected:
    ~MediaTarget() = default;
};
