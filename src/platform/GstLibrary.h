// GStreamer's core, base, video and app libraries, opened the first time the
// program makes one of their calls (a stream, a camera, the platform's video
// elements) rather than by the dynamic loader at every start: with what they
// load (GObject's plug-in loader, libdw, libunwind, ORC) they cost each start
// milliseconds before main, and most pages show no video.
//
// The code calls GStreamer as usual: each call it makes is defined in
// GstLibrary.cpp under the library's own name and passes on to the library's,
// bound once (LazyLibrary). Without a library (logged) each of its calls
// answers zero: gst_init_check fails, no element is made, and the feature
// that asked stays off. A call the code starts to make must join the lists
// there, or the program no longer links.
#pragma once
