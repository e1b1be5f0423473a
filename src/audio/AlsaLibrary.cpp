// The ALSA library's calls (see AlsaLibrary.h).
#include "audio/AlsaLibrary.h"

#include "base/LazyCalls.h"
#include "base/Logger.h"

#include <alsa/asoundlib.h>

// One entry for each ALSA call: name, result type, parameter list and the arguments to pass on.
// The list is used twice below, so a call added here reaches both the library binding and the
// forwarders. The parentheses keep a list's commas inside one macro argument, and a call without
// parameters still needs both empty pairs. Types must match alsa/asoundlib.h, which declares the
// same C names; a different signature does not compile. The two params_sizeof entries and
// snd_mixer_selem_id_sizeof are needed though callers may never name them: ALSA's alloca macros
// call them. Each line but the last ends in a backslash.
#define ZEV_ALSA_CALLS(X)                                                                                              \
    X(snd_mixer_attach, int, (snd_mixer_t * a0, const char* a1), (a0, a1))                                             \
    X(snd_mixer_close, int, (snd_mixer_t * a0), (a0))                                                                  \
    X(snd_mixer_detach, int, (snd_mixer_t * a0, const char* a1), (a0, a1))                                             \
    X(snd_mixer_find_selem, snd_mixer_elem_t*, (snd_mixer_t * a0, const snd_mixer_selem_id_t* a1), (a0, a1))           \
    X(snd_mixer_load, int, (snd_mixer_t * a0), (a0))                                                                   \
    X(snd_mixer_open, int, (snd_mixer_t * *a0, int a1), (a0, a1))                                                      \
    X(snd_mixer_selem_get_capture_volume, int, (snd_mixer_elem_t * a0, snd_mixer_selem_channel_id_t a1, long* a2),     \
        (a0, a1, a2))                                                                                                  \
    X(snd_mixer_selem_get_capture_volume_range, int, (snd_mixer_elem_t * a0, long* a1, long* a2), (a0, a1, a2))        \
    X(snd_mixer_selem_get_playback_volume, int, (snd_mixer_elem_t * a0, snd_mixer_selem_channel_id_t a1, long* a2),    \
        (a0, a1, a2))                                                                                                  \
    X(snd_mixer_selem_get_playback_volume_range, int, (snd_mixer_elem_t * a0, long* a1, long* a2), (a0, a1, a2))       \
    X(snd_mixer_selem_has_capture_switch, int, (snd_mixer_elem_t * a0), (a0))                                          \
    X(snd_mixer_selem_has_playback_switch, int, (snd_mixer_elem_t * a0), (a0))                                         \
    X(snd_mixer_selem_id_set_index, void, (snd_mixer_selem_id_t * a0, unsigned int a1), (a0, a1))                      \
    X(snd_mixer_selem_id_set_name, void, (snd_mixer_selem_id_t * a0, const char* a1), (a0, a1))                        \
    X(snd_mixer_selem_id_sizeof, size_t, (), ())                                                                       \
    X(snd_mixer_selem_is_capture_mono, int, (snd_mixer_elem_t * a0), (a0))                                             \
    X(snd_mixer_selem_is_playback_mono, int, (snd_mixer_elem_t * a0), (a0))                                            \
    X(snd_mixer_selem_register, int, (snd_mixer_t * a0, struct snd_mixer_selem_regopt * a1, snd_mixer_class_t * *a2),  \
        (a0, a1, a2))                                                                                                  \
    X(snd_mixer_selem_set_capture_switch_all, int, (snd_mixer_elem_t * a0, int a1), (a0, a1))                          \
    X(snd_mixer_selem_set_capture_volume, int, (snd_mixer_elem_t * a0, snd_mixer_selem_channel_id_t a1, long a2),      \
        (a0, a1, a2))                                                                                                  \
    X(snd_mixer_selem_set_playback_switch_all, int, (snd_mixer_elem_t * a0, int a1), (a0, a1))                         \
    X(snd_mixer_selem_set_playback_volume, int, (snd_mixer_elem_t * a0, snd_mixer_selem_channel_id_t a1, long a2),     \
        (a0, a1, a2))                                                                                                  \
    X(snd_pcm_avail_update, snd_pcm_sframes_t, (snd_pcm_t * a0), (a0))                                                 \
    X(snd_pcm_close, int, (snd_pcm_t * a0), (a0))                                                                      \
    X(snd_pcm_drain, int, (snd_pcm_t * a0), (a0))                                                                      \
    X(snd_pcm_drop, int, (snd_pcm_t * a0), (a0))                                                                       \
    X(snd_pcm_format_physical_width, int, (snd_pcm_format_t a0), (a0))                                                 \
    X(snd_pcm_format_set_silence, int, (snd_pcm_format_t a0, void* a1, unsigned int a2), (a0, a1, a2))                 \
    X(snd_pcm_hw_params, int, (snd_pcm_t * a0, snd_pcm_hw_params_t * a1), (a0, a1))                                    \
    X(snd_pcm_hw_params_any, int, (snd_pcm_t * a0, snd_pcm_hw_params_t * a1), (a0, a1))                                \
    X(snd_pcm_hw_params_get_buffer_size, int, (const snd_pcm_hw_params_t* a0, snd_pcm_uframes_t* a1), (a0, a1))        \
    X(snd_pcm_hw_params_get_buffer_size_max, int, (const snd_pcm_hw_params_t* a0, snd_pcm_uframes_t* a1), (a0, a1))    \
    X(snd_pcm_hw_params_get_buffer_time_max, int, (const snd_pcm_hw_params_t* a0, unsigned int* a1, int* a2),          \
        (a0, a1, a2))                                                                                                  \
    X(snd_pcm_hw_params_get_period_size, int, (const snd_pcm_hw_params_t* a0, snd_pcm_uframes_t* a1, int* a2),         \
        (a0, a1, a2))                                                                                                  \
    X(snd_pcm_hw_params_set_access, int, (snd_pcm_t * a0, snd_pcm_hw_params_t * a1, snd_pcm_access_t a2),              \
        (a0, a1, a2))                                                                                                  \
    X(snd_pcm_hw_params_set_buffer_time_near, int,                                                                     \
        (snd_pcm_t * a0, snd_pcm_hw_params_t * a1, unsigned int* a2, int* a3), (a0, a1, a2, a3))                       \
    X(snd_pcm_hw_params_set_channels, int, (snd_pcm_t * a0, snd_pcm_hw_params_t * a1, unsigned int a2), (a0, a1, a2))  \
    X(snd_pcm_hw_params_set_format, int, (snd_pcm_t * a0, snd_pcm_hw_params_t * a1, snd_pcm_format_t a2),              \
        (a0, a1, a2))                                                                                                  \
    X(snd_pcm_hw_params_set_period_size_near, int,                                                                     \
        (snd_pcm_t * a0, snd_pcm_hw_params_t * a1, snd_pcm_uframes_t * a2, int* a3), (a0, a1, a2, a3))                 \
    X(snd_pcm_hw_params_set_period_time_near, int,                                                                     \
        (snd_pcm_t * a0, snd_pcm_hw_params_t * a1, unsigned int* a2, int* a3), (a0, a1, a2, a3))                       \
    X(snd_pcm_hw_params_set_rate_near, int, (snd_pcm_t * a0, snd_pcm_hw_params_t * a1, unsigned int* a2, int* a3),     \
        (a0, a1, a2, a3))                                                                                              \
    X(snd_pcm_hw_params_set_rate_resample, int, (snd_pcm_t * a0, snd_pcm_hw_params_t * a1, unsigned int a2),           \
        (a0, a1, a2))                                                                                                  \
    X(snd_pcm_hw_params_sizeof, size_t, (), ())                                                                        \
    X(snd_pcm_open, int, (snd_pcm_t * *a0, const char* a1, snd_pcm_stream_t a2, int a3), (a0, a1, a2, a3))             \
    X(snd_pcm_prepare, int, (snd_pcm_t * a0), (a0))                                                                    \
    X(snd_pcm_readi, snd_pcm_sframes_t, (snd_pcm_t * a0, void* a1, snd_pcm_uframes_t a2), (a0, a1, a2))                \
    X(snd_pcm_recover, int, (snd_pcm_t * a0, int a1, int a2), (a0, a1, a2))                                            \
    X(snd_pcm_resume, int, (snd_pcm_t * a0), (a0))                                                                     \
    X(snd_pcm_start, int, (snd_pcm_t * a0), (a0))                                                                      \
    X(snd_pcm_state, snd_pcm_state_t, (snd_pcm_t * a0), (a0))                                                          \
    X(snd_pcm_sw_params, int, (snd_pcm_t * a0, snd_pcm_sw_params_t * a1), (a0, a1))                                    \
    X(snd_pcm_sw_params_current, int, (snd_pcm_t * a0, snd_pcm_sw_params_t * a1), (a0, a1))                            \
    X(snd_pcm_sw_params_set_avail_min, int, (snd_pcm_t * a0, snd_pcm_sw_params_t * a1, snd_pcm_uframes_t a2),          \
        (a0, a1, a2))                                                                                                  \
    X(snd_pcm_sw_params_set_start_threshold, int, (snd_pcm_t * a0, snd_pcm_sw_params_t * a1, snd_pcm_uframes_t a2),    \
        (a0, a1, a2))                                                                                                  \
    X(snd_pcm_sw_params_set_stop_threshold, int, (snd_pcm_t * a0, snd_pcm_sw_params_t * a1, snd_pcm_uframes_t a2),     \
        (a0, a1, a2))                                                                                                  \
    X(snd_pcm_sw_params_sizeof, size_t, (), ())                                                                        \
    X(snd_pcm_wait, int, (snd_pcm_t * a0, int a1), (a0, a1))                                                           \
    X(snd_pcm_writei, snd_pcm_sframes_t, (snd_pcm_t * a0, const void* a1, snd_pcm_uframes_t a2), (a0, a1, a2))         \
    X(snd_strerror, const char*, (int a0), (a0))

namespace {

// Binds the list to the shared object by its runtime name, libasound.so.2, which is present
// without the development package that usually brings the plain libasound.so. The unnamed
// namespace keeps what is generated here local to this source file. The forwarders refer to
// AlsaCalls, so this line has to stay above their expansion.
ZEV_LAZY_LIBRARY(Alsa, ZEV_ALSA_CALLS, "AlsaLibrary::get", LogCat::Misc, "libasound.so.2")

} // namespace

extern "C" {

// Turns one list entry into a forwarder. The entry's parts travel through as __VA_ARGS__, so this
// macro need not know how many there are. AlsaMissing supplies the answer when the library cannot
// be had, chosen by the result type: int and snd_pcm_sframes_t give -ENOENT, a pointer such as
// that of snd_mixer_find_selem gives null, the size_t of the sizeof calls gives 0, and
// snd_strerror gives its fixed text. The enum snd_pcm_state_t is not an integral type, so it gets
// its zero value and not an error code.
#define ZEV_ALSA(...) ZEV_LAZY_FORWARD_OR(AlsaMissing, AlsaCalls, __VA_ARGS__)
// Expands the whole list into function definitions. For example, the snd_mixer_close entry becomes
// ZEV_LAZY_FORWARD_OR(AlsaMissing, AlsaCalls, snd_mixer_close, int, (snd_mixer_t * a0), (a0)).
// They need C linkage to match the ALSA header's declarations, so that a call in AudioMixer, say,
// links to the definition here. They must also stay outside the unnamed namespace above: inside it
// they would have internal linkage and other source files could not reach them.
ZEV_ALSA_CALLS(ZEV_ALSA)

} // extern "C"
