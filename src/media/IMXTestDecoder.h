// A generated test picture in a video window in place of a stream:
// videotestsrc into the platform video sink. The pattern comes from
// "local://N" or "remote://N", or is given (2, black, for the manager's
// blanking of the video plane).
#pragma once

#include "media/IMXDecoder.h"

#include <cstdint>

class IMXTestDecoder : public IMXDecoder {
public:
    explicit IMXTestDecoder(const char* url);
    explicit IMXTestDecoder(int pattern);
    ~IMXTestDecoder() override;

    int start() override;
    int32_t getPattern() const { return pattern; }

private:
    int32_t pattern = 0;
};
