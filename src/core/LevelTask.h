// A level controller that outlives one touch event (a joystick that keeps
// sending levels while the finger stays on it) hands itself to the
// application, which runs its body on a worker of the level worker pool. The
// widget layer's level and joystick controllers derive from this; their state
// is theirs to guard.
#pragma once

class LevelTask {
public:
    virtual ~LevelTask() = default;
    // The thread body, run on a worker of the pool.
    virtual void run() = 0;
};
