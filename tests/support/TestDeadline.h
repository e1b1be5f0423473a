// Bounds a test that could hang: the process dies with SIGALRM when the scope
// is not left within the given seconds.
#pragma once

#include <unistd.h>

class TestDeadline {
public:
    explicit TestDeadline(unsigned seconds) { ::alarm(seconds); }
    ~TestDeadline() { ::alarm(0); }
    TestDeadline(const TestDeadline&) = delete;
    TestDeadline& operator=(const TestDeadline&) = delete;
};
