// The sending side of video calls: points the camera encoder's RTP branch at
// the peer ("^VCS") and back at the discard port ("^VCE"). The encoder is
// the media manager's active camera source, looked up on every call; a test
// pattern ("local://") in its place is no camera and sends nothing.
#pragma once

#include "core/VideocomInterface.h"

#include <functional>

class IMXGstMediaManager;

class IMXVideocomManager : public VideocomInterface {
public:
    // The media manager now, null without one: asked on each call (its
    // owner may let it go first).
    using MediaSource = std::function<IMXGstMediaManager*()>;

    explicit IMXVideocomManager(MediaSource media);

    // Null host: "127.0.0.1"; port 0: 9000; the port's low 16 bits count.
    bool startSending(const char* host, int port) override;
    void stopSending() override;

private:
    // Null without a media manager.
    IMXGstMediaManager* media() const;

    MediaSource m_media;
};
