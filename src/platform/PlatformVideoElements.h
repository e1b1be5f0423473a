// The platform's own GStreamer elements, registered under the names the
// video pipelines create them by:
//   "mfw_isink"      the video sink: draws each frame through the IPU task
//                    into its window of the video plane (VideoPlane);
//                    window "axis-left", "axis-top", "disp-width",
//                    "disp-height" and "rotation" (IPU codes 0, 3, 4, 7), taken
//                    over together when "disp-config" is set TRUE; with
//                    "render-notify" TRUE it emits "show-video-frame"
//                    (element, buffer) for every frame it shows; the base
//                    sink's "sync", "qos", "max-lateness", "async" and
//                    "last-sample" (the last shown frame with its caps);
//                    "enable-drop-frame".
//   "mfw_vpudecoder" the video decoder: "codec-type" 7 decodes motion JPEG,
//                    2 H.264 (over the standard jpegdec and avdec_h264);
//                    "framedrop"; raw video on its "src" pad.
// GStreamer is initialised first when it is not yet. Safe to call more than
// once; false when the elements could not be registered.
#pragma once

bool registerPlatformVideoElements();
