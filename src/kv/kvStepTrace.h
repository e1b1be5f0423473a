// Time marks of a request on its way through the program, for the latency
// benchmarks: each mark is one line "<step> <monotonic ns>" appended to the
// file that ZEV_STEP_TRACE names at start-up, written by whichever thread
// reaches the step. Without that variable a mark costs one relaxed load.
#pragma once

enum class KvStep {
    Received, // a master's command frame taken off the link
    Parsed, // its text parsed and handed to the panel
    Flip, // the panel starts a page flip
    Drawn, // a drawing pass hands its area to the screen
    Composed, // that area copied into the composition buffer
    Woken, // the vsync thread takes the pass
    Copied, // the pass's area copied onto the page about to be shown, before the pan
    Panned, // the display panned to that page
};

// Opens the file the environment names (an error is logged, and no marks).
void kvStepTraceStart();
void kvStepMark(KvStep step);
