// The marker walker that finds the exact end of one JPEG picture in a
// motion-JPEG part. The end-of-image marker decides where a frame ends; a
// part's Content-Length only sets how many bytes are read at once. A stream
// that lost its place searches the next start of image, and a start of
// image inside the scan restarts the frame with the new picture.
//
// Bytes come from a Source (the fetch request's socket, or memory in tests)
// and are kept in the caller's chunk, which never grows past the frame limit
// it is given: a stream without an end marker fails the frame instead of
// taking memory without end.
#pragma once

#include <cstdint>
#include <vector>

class JfifFrame {
public:
    // Where the bytes come from: read takes what is buffered (refilling
    // it), readBytesToBuffer waits for exactly n; both return the count
    // read. failed() stops every loop here.
    class Source {
    public:
        virtual ~Source() = default;
        virtual int read(uint8_t* buffer, int n) = 0;
        virtual int readBytesToBuffer(uint8_t* buffer, int n) = 0;
        virtual bool failed() const = 0;
    };

    static constexpr int c_maxComponents = 3;
    // The end marker is searched this far back from a known length.
    static constexpr int c_endSearchBack = 30;

    virtual ~JfifFrame() = default;

    // Reads one frame into chunk (starting FF D8 at offset 0); the length
    // found, which is the frame's when isComplete(). contentLength 0 reads
    // marker by marker as needed.
    int32_t decode(Source& source, std::vector<uint8_t>& chunk, int32_t contentLength, int32_t maxFrame);
    bool isComplete() const { return m_complete; }

private:
    bool searchStartOfImage(Source& source);
    // At least n bytes from m_pos on in the chunk, read on demand.
    bool need(std::size_t n);
    bool walk();
    bool processSegment();
    bool processFrameHeader();
    // The scan up to and including FF D9; false when it ended otherwise. A
    // start of image inside it restarts the frame (m_restarted).
    bool processScanData();

    Source* m_source = nullptr;
    std::vector<uint8_t>* m_chunk = nullptr;
    std::size_t m_pos = 0;
    int32_t m_maxFrame = 0;
    bool m_onDemand = true;
    bool m_complete = false;
    bool m_scanReached = false;
    bool m_restarted = false;
    // The chunk's bytes moved for a restarted picture.
    bool m_shifted = false;
};
