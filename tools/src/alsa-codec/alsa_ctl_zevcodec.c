/* The mixer of a panel's codec for a host without a sound card (the demo's
 * and the tests' system roots), as an ALSA control plugin: the elements of a
 * small codec ("Master", "Playback" and "Capture" with volume and switch,
 * "Speaker" with a volume only), kept in a state file under the root
 * so that every opener (the program, amixer) sees the same card.
 * Configured as: ctl.name { type zevcodec file "/path/state" } */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Serves ALSA's control calls from a fixed element table, with the values kept in a text file. An
   element's index in c_elems is also its key in the callbacks, its row in values and its line in
   the file. Reads and writes load the file first, since another process may have changed it, and a
   write then saves all the rows. The open function at the end builds the zevcodec_t that ALSA
   hands back to the callbacks as private_data, until zt_close frees it. */
enum { ELEMS = 7, CHANNELS = 2 };

/* The order is part of the file format: moving an entry gives the lines of an existing state file
   to other elements. */
static const struct {
    const char* name;
    int type;
    long max;
} c_elems[ELEMS] = {
    { "Master Playback Volume", SND_CTL_ELEM_TYPE_INTEGER, 127 },
    { "Master Playback Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1 },
    { "Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 31 },
    { "Capture Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1 },
    { "Speaker Playback Volume", SND_CTL_ELEM_TYPE_INTEGER, 63 },
    /* The panel's own playback control, the one its internal mixer sets. */
    { "Playback Volume", SND_CTL_ELEM_TYPE_INTEGER, 127 },
    { "Playback Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1 },
};

typedef struct {
    snd_ctl_ext_t ext;
    /* An own copy of the configured path, released in zt_close. */
    char* file;
    long values[ELEMS][CHANNELS];
} zevcodec_t;

static void load(zevcodec_t* z)
{
    FILE* f = fopen(z->file, "r");
    /* The defaults go in before anything is read, so a missing or short file still yields a full
       set: switches on, volumes at half, such as 127 / 2 = 63. */
    for (int e = 0; e < ELEMS; ++e)
        for (int c = 0; c < CHANNELS; ++c)
            z->values[e][c] = c_elems[e].type == SND_CTL_ELEM_TYPE_BOOLEAN ? 1 : c_elems[e].max / 2;
    if (!f)
        return;
    /* Reading stops at the first line that does not give two numbers; the elements after it keep
       their defaults. */
    for (int e = 0; e < ELEMS; ++e)
        if (fscanf(f, "%ld %ld", &z->values[e][0], &z->values[e][1]) != 2)
            break;
    fclose(f);
}

static void save(zevcodec_t* z)
{
    FILE* f = fopen(z->file, "w");
    if (!f)
        return;
    /* One line per element in table order, as load expects: Master volume at 100 and 90 makes the
       first line "100 90". */
    for (int e = 0; e < ELEMS; ++e)
        fprintf(f, "%ld %ld\n", z->values[e][0], z->values[e][1]);
    fclose(f);
}

static void zt_close(snd_ctl_ext_t* ext)
{
    zevcodec_t* z = ext->private_data;
    /* The path is reached through z, and ext itself lies inside z, so z goes last. */
    free(z->file);
    free(z);
}

static int zt_count(snd_ctl_ext_t* ext)
{
    (void)ext;
    return ELEMS;
}

static int zt_list(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id)
{
    (void)ext;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    /* An offset past the table leaves the name untouched. */
    if (offset < ELEMS)
        snd_ctl_elem_id_set_name(id, c_elems[offset].name);
    return 0;
}

static snd_ctl_ext_key_t zt_find(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id)
{
    (void)ext;
    /* Numeric ids count from 1 and 0 means none was given: numid 3 is key 2, "Capture Volume".
       Without a usable number the name decides. */
    const unsigned numid = snd_ctl_elem_id_get_numid(id);
    if (numid > 0 && numid <= ELEMS)
        return numid - 1;
    const char* name = snd_ctl_elem_id_get_name(id);
    for (int e = 0; e < ELEMS; ++e)
        if (strcmp(name, c_elems[e].name) == 0)
            return (snd_ctl_ext_key_t)e;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int zt_attribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* acc, unsigned int* count)
{
    (void)ext;
    *type = c_elems[key].type;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = CHANNELS;
    return 0;
}

static int zt_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin, long* imax, long* istep)
{
    (void)ext;
    *imin = 0;
    *imax = c_elems[key].max;
    *istep = 1;
    return 0;
}

static int zt_read(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    zevcodec_t* z = ext->private_data;
    /* Loaded anew at each read, so that a change saved by another opener shows up. */
    load(z);
    value[0] = z->values[key][0];
    value[1] = z->values[key][1];
    return 0;
}

static int zt_write(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    zevcodec_t* z = ext->private_data;
    /* save rewrites the whole file, so the other elements must be current first, or their newer
       values would be overwritten with old ones. */
    load(z);
    /* Compared before the assignment: ALSA takes 1 as changed and 0 as unchanged. Writing 63 70
       over 63 63 returns 1. */
    const int changed = z->values[key][0] != value[0] || z->values[key][1] != value[1];
    z->values[key][0] = value[0];
    z->values[key][1] = value[1];
    save(z);
    return changed;
}

static void zt_subscribe(snd_ctl_ext_t* ext, int subscribe)
{
    (void)ext;
    (void)subscribe;
}

static int zt_event(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* mask)
{
    (void)ext;
    (void)id;
    (void)mask;
    /* Tells ALSA that no event is pending; a change by another opener is seen at the next read,
       not announced. */
    return -EAGAIN;
}

static const snd_ctl_ext_callback_t c_callback = {
    .close = zt_close,
    .elem_count = zt_count,
    .elem_list = zt_list,
    .find_elem = zt_find,
    .get_attribute = zt_attribute,
    .get_integer_info = zt_info,
    .read_integer = zt_read,
    .write_integer = zt_write,
    .subscribe_events = zt_subscribe,
    .read_event = zt_event,
};

SND_CTL_PLUGIN_DEFINE_FUNC(zevcodec)
{
    (void)root;
    const char* file = NULL;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0)
            continue;
        /* Keys that an ALSA definition may carry besides the plugin's own. */
        if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0)
            continue;
        /* A "file" that is not a string falls through to the -EINVAL below, as an unknown key
           does. */
        if (strcmp(id, "file") == 0 && snd_config_get_string(n, &file) == 0)
            continue;
        return -EINVAL;
    }
    if (!file)
        return -EINVAL;
    zevcodec_t* z = calloc(1, sizeof *z);
    if (!z)
        return -ENOMEM;
    /* The string belongs to the configuration tree, so the control keeps a copy that lasts as long
       as it does. */
    z->file = strdup(file);
    z->ext.version = SND_CTL_EXT_VERSION;
    z->ext.card_idx = 0;
    strcpy(z->ext.id, "zevcodec");
    strcpy(z->ext.driver, "zevcodec");
    strcpy(z->ext.name, "zev test codec");
    strcpy(z->ext.longname, "zev test codec");
    strcpy(z->ext.mixername, "zev test codec");
    z->ext.callback = &c_callback;
    z->ext.private_data = z;
    const int err = snd_ctl_ext_create(&z->ext, name, mode);
    /* No control exists yet whose closing would run zt_close, so both allocations are released
       here. */
    if (err < 0) {
        free(z->file);
        free(z);
        return err;
    }
    *handlep = z->ext.handle;
    return 0;
}

/* Exports the versioned symbol by which ALSA finds the open function for this type. */
SND_CTL_PLUGIN_SYMBOL(zevcodec);
