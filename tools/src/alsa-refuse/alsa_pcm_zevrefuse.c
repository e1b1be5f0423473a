/* A PCM for tests that refuses what a sound card may refuse: one set-up
 * step, or one transfer that fails as a card fails mid-stream. Everything
 * played is consumed at once once the stream runs, and capture always has a period ready, so no
 * caller ever waits on it.
 * Configured as: pcm.name { type zevrefuse refuse "rate" fail "write" error 32 }
 * refuse: "access", "format", "channels" or "rate" (the card offers only
 *   non-interleaved access, 32-bit samples, 1 channel, 16000 Hz);
 * fail: "write", "avail" (once the stream runs) or "read", once, with
 *   -error (default EPIPE). */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Builds an ioplug PCM whose hardware limits can rule out one set-up choice and which can fail one
   later call. The open function reads the configuration, makes the descriptor that callers poll,
   creates the PCM and has narrow set its limits. ALSA then drives the callbacks: prepare clears
   started and start sets it, while pointer and transfer report progress and ask failsNow whether
   the failure is due. They share one zevrefuse_t, reached through private_data and freed by
   closePcm. */
typedef struct {
    snd_pcm_ioplug_t io;
    /* A pipe holding one byte that is never read: its read end stays readable and its write end
       writable. */
    int fds[2];
    /* The call still due to fail; empty when none was asked for or it has already happened. */
    char fail[16];
    /* Kept positive and negated where it is returned. */
    int error;
    int started;
} zevrefuse_t;

static int failsNow(zevrefuse_t* z, const char* what)
{
    if (strcmp(z->fail, what) != 0)
        return 0;
    /* Clearing the name makes the failure happen once: with "write" the first transfer fails and
       the next one passes. */
    z->fail[0] = '\0';
    return 1;
}

static int start(snd_pcm_ioplug_t* io)
{
    ((zevrefuse_t*)io->private_data)->started = 1;
    return 0;
}

static int stop(snd_pcm_ioplug_t* io)
{
    (void)io;
    /* started stays set after a stop; the next prepare clears it. */
    return 0;
}

static int prepare(snd_pcm_ioplug_t* io)
{
    ((zevrefuse_t*)io->private_data)->started = 0;
    return 0;
}

static snd_pcm_sframes_t pointer(snd_pcm_ioplug_t* io)
{
    zevrefuse_t* z = io->private_data;
    /* started is tested before failsNow, because a match there uses the failure up: in the other
       order a query before the start would spend it. */
    if (io->stream == SND_PCM_STREAM_PLAYBACK && z->started && failsNow(z, "avail"))
        return -z->error;
    /* The hardware position equals the application's, so all that was written counts as played:
       appl_ptr 5000 in a buffer of 4096 gives 904. Before the start it stays at 0. */
    if (io->stream == SND_PCM_STREAM_PLAYBACK)
        return z->started ? (snd_pcm_sframes_t)(io->appl_ptr % io->buffer_size) : 0;
    /* Capture stays one period ahead of the reader, wrapping at the buffer's end: 3072 + 1024 in a
       buffer of 4096 gives 0. */
    return (snd_pcm_sframes_t)((io->appl_ptr + io->period_size) % io->buffer_size);
}

static snd_pcm_sframes_t transfer(
    snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    zevrefuse_t* z = io->private_data;
    if (failsNow(z, io->stream == SND_PCM_STREAM_PLAYBACK ? "write" : "read"))
        return -z->error;
    /* The caller's areas must be filled with something, so a capture delivers silence; played
       samples are simply dropped. */
    if (io->stream == SND_PCM_STREAM_CAPTURE)
        snd_pcm_areas_silence(areas, offset, io->channels, size, io->format);
    return (snd_pcm_sframes_t)size;
}

static int closePcm(snd_pcm_ioplug_t* io)
{
    zevrefuse_t* z = io->private_data;
    close(z->fds[0]);
    close(z->fds[1]);
    /* io is a member of z, so neither may be used after this. */
    free(z);
    return 0;
}

static const snd_pcm_ioplug_callback_t c_callbacks = {
    .start = start,
    .stop = stop,
    .pointer = pointer,
    .transfer = transfer,
    .close = closePcm,
    .prepare = prepare,
};

static int narrow(snd_pcm_ioplug_t* io, const char* refuse)
{
    static const unsigned c_access[] = { SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_RW_NONINTERLEAVED };
    static const unsigned c_formats[] = { SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S32_LE };
    /* r and f are 0 or 1 and serve as offsets into the lists: refusing "access" passes c_access +
       1, a list of one whose only entry is non-interleaved. Any other word leaves the first entry. */
    const int r = strcmp(refuse, "access") == 0;
    const int f = strcmp(refuse, "format") == 0;
    int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, c_access + r);
    /* Each step runs only if the ones before it succeeded, so err ends up holding the first
       failure. */
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, c_formats + f);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(
            io, SND_PCM_IOPLUG_HW_CHANNELS, 1, strcmp(refuse, "channels") == 0 ? 1 : 2);
    if (err >= 0)
        err = strcmp(refuse, "rate") == 0 ? snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 16000, 16000)
                                          : snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 48000);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 64 * 1024);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
    return err;
}

SND_PCM_PLUGIN_DEFINE_FUNC(zevrefuse)
{
    (void)root;
    /* Empty strings match no step and no call, so a PCM without these keys refuses nothing. */
    const char* refuse = "";
    const char* fail = "";
    long error = EPIPE;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0)
            continue;
        if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0)
            continue;
        /* A value of the wrong type does not continue the loop; it ends at the unknown field error
           below. */
        if (strcmp(id, "refuse") == 0 && snd_config_get_string(n, &refuse) >= 0)
            continue;
        if (strcmp(id, "fail") == 0 && snd_config_get_string(n, &fail) >= 0)
            continue;
        if (strcmp(id, "error") == 0 && snd_config_get_integer(n, &error) >= 0)
            continue;
        SNDERR("Unknown field %s", id);
        return -EINVAL;
    }
    zevrefuse_t* z = calloc(1, sizeof(*z));
    if (!z)
        return -ENOMEM;
    if (pipe(z->fds) < 0) {
        free(z);
        return -errno;
    }
    /* Always ready: readable for capture, writable for playback. */
    if (write(z->fds[1], "x", 1) != 1) {
        close(z->fds[0]);
        close(z->fds[1]);
        free(z);
        return -EIO;
    }
    /* Copies at most 15 characters; calloc has already zeroed the last byte, so the text stays
       terminated. */
    strncpy(z->fail, fail, sizeof(z->fail) - 1);
    z->error = (int)error;
    z->io.version = SND_PCM_IOPLUG_VERSION;
    z->io.name = "zev refusing PCM";
    z->io.callback = &c_callbacks;
    z->io.private_data = z;
    /* Each direction polls the pipe end that is ready for it. */
    z->io.poll_fd = stream == SND_PCM_STREAM_PLAYBACK ? z->fds[1] : z->fds[0];
    z->io.poll_events = stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    int err = snd_pcm_ioplug_create(&z->io, name, stream, mode);
    /* closePcm does not run for a PCM that was never created, so the pipe and z are released here. */
    if (err < 0) {
        close(z->fds[0]);
        close(z->fds[1]);
        free(z);
        return err;
    }
    /* Limits can be set only on a PCM that exists, hence after the create. Deleting it runs
       closePcm, which frees z and the pipe, so they must not be released again here. */
    if ((err = narrow(&z->io, refuse)) < 0) {
        snd_pcm_ioplug_delete(&z->io);
        return err;
    }
    *pcmp = z->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(zevrefuse);
