/* An RFB server on loopback that sends every update in one encoding, for the
 * remote-desktop client's tests: libvncserver serves a picture read from a
 * file and obeys commands on standard input.
 *
 *   rfb_fixture_server <raw|copyrect|rre|corre|hextile|zrle> <picture> <port>
 *
 * The picture file: "<width> <height>\n", then width x height 32-bit
 * little-endian words 0x00RRGGBB. Commands, one a line:
 *   copy sx sy w h dx dy   copies a block inside the frame (sent as CopyRect)
 *   fill x y w h rrggbb    fills a block (sent in the forced encoding)
 *   dump path              writes the frame to path as a picture file
 * Each command is answered with "ok" on standard output once done; the
 * server prints "READY" when it listens. Standard input closing ends it. */
#include <rfb/rfb.h>

#include <arpa/inet.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int g_encoding = rfbEncodingRaw;

static int encodingByName(const char* name)
{
    if (strcmp(name, "raw") == 0 || strcmp(name, "copyrect") == 0)
        return rfbEncodingRaw;
    if (strcmp(name, "rre") == 0)
        return rfbEncodingRRE;
    if (strcmp(name, "corre") == 0)
        return rfbEncodingCoRRE;
    if (strcmp(name, "hextile") == 0)
        return rfbEncodingHextile;
    if (strcmp(name, "zrle") == 0)
        return rfbEncodingZRLE;
    return -1;
}

/* libvncserver takes the client's first encoding it knows; each client is
 * held to the forced one before every update instead. */
static void forceEncoding(rfbScreenInfoPtr screen)
{
    rfbClientIteratorPtr i = rfbGetClientIterator(screen);
    rfbClientPtr cl;
    while ((cl = rfbClientIteratorNext(i)) != NULL)
        cl->preferredEncoding = g_encoding;
    rfbReleaseClientIterator(i);
}

static void requestHook(rfbClientPtr cl, rfbFramebufferUpdateRequestMsg* msg)
{
    (void)msg;
    cl->preferredEncoding = g_encoding;
}

static enum rfbNewClientAction newClient(rfbClientPtr cl)
{
    cl->clientFramebufferUpdateRequestHook = requestHook;
    return RFB_CLIENT_ACCEPT;
}

static int dump(rfbScreenInfoPtr screen, const char* path)
{
    FILE* f = fopen(path, "wb");
    if (f == NULL)
        return -1;
    fprintf(f, "%d %d\n", screen->width, screen->height);
    fwrite(screen->frameBuffer, 4, (size_t)screen->width * screen->height, f);
    return fclose(f);
}

static void command(rfbScreenInfoPtr screen, char* line)
{
    int a[6];
    unsigned colour;
    char path[512];
    uint32_t* fb = (uint32_t*)screen->frameBuffer;
    if (sscanf(line, "copy %d %d %d %d %d %d", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]) == 6) {
        /* The destination block and its offset from the source. */
        rfbDoCopyRect(screen, a[4], a[5], a[4] + a[2], a[5] + a[3], a[4] - a[0], a[5] - a[1]);
    } else if (sscanf(line, "fill %d %d %d %d %x", &a[0], &a[1], &a[2], &a[3], &colour) == 5) {
        for (int y = a[1]; y < a[1] + a[3] && y < screen->height; ++y)
            for (int x = a[0]; x < a[0] + a[2] && x < screen->width; ++x)
                fb[y * screen->width + x] = colour & 0xFFFFFF;
        rfbMarkRectAsModified(screen, a[0], a[1], a[0] + a[2], a[1] + a[3]);
    } else if (sscanf(line, "dump %511s", path) == 1) {
        if (dump(screen, path) != 0)
            fprintf(stderr, "rfb_fixture_server: cannot write %s\n", path);
    } else {
        fprintf(stderr, "rfb_fixture_server: unknown command %s", line);
    }
    printf("ok\n");
    fflush(stdout);
}

int main(int argc, char** argv)
{
    if (argc != 4 || (g_encoding = encodingByName(argv[1])) < 0) {
        fprintf(stderr, "usage: rfb_fixture_server <raw|copyrect|rre|corre|hextile|zrle> <picture> <port>\n");
        return 2;
    }
    FILE* f = fopen(argv[2], "rb");
    int width = 0, height = 0;
    if (f == NULL || fscanf(f, "%d %d", &width, &height) != 2 || fgetc(f) != '\n' || width <= 0 || height <= 0) {
        fprintf(stderr, "rfb_fixture_server: bad picture %s\n", argv[2]);
        return 2;
    }
    int one = 0;
    rfbScreenInfoPtr screen = rfbGetScreen(&one, NULL, width, height, 8, 3, 4);
    screen->frameBuffer = malloc((size_t)width * height * 4);
    if (fread(screen->frameBuffer, 4, (size_t)width * height, f) != (size_t)width * height) {
        fprintf(stderr, "rfb_fixture_server: short picture %s\n", argv[2]);
        return 2;
    }
    fclose(f);
    screen->serverFormat.redShift = 16;
    screen->serverFormat.greenShift = 8;
    screen->serverFormat.blueShift = 0;
    screen->port = atoi(argv[3]);
    screen->ipv6port = 0;
    screen->listen6Interface = NULL;
    screen->autoPort = FALSE;
    screen->listenInterface = htonl(INADDR_LOOPBACK);
    screen->alwaysShared = TRUE;
    screen->newClientHook = newClient;
    screen->desktopName = "fixture";
    /* A pointer of one transparent pixel: the frame holds the picture alone
     * (CopyRect needs some pointer to be there). */
    screen->cursor = rfbMakeXCursor(1, 1, " ", " ");
    rfbLogEnable(0);
    rfbInitServer(screen);
    if (screen->listenSock < 0) {
        fprintf(stderr, "rfb_fixture_server: cannot listen on %s\n", argv[3]);
        return 1;
    }
    printf("READY\n");
    fflush(stdout);

    char line[1024];
    size_t used = 0;
    for (;;) {
        forceEncoding(screen);
        rfbProcessEvents(screen, 5000);
        struct pollfd in = { 0, POLLIN, 0 };
        if (poll(&in, 1, 0) <= 0)
            continue;
        ssize_t got = read(0, line + used, sizeof line - 1 - used);
        if (got <= 0)
            break;
        used += (size_t)got;
        line[used] = '\0';
        char* end;
        while ((end = strchr(line, '\n')) != NULL) {
            *end = '\0';
            command(screen, line);
            memmove(line, end + 1, used - (size_t)(end + 1 - line) + 1);
            used -= (size_t)(end + 1 - line);
        }
        if (used == sizeof line - 1)
            used = 0;
    }
    rfbShutdownServer(screen, TRUE);
    free(screen->frameBuffer);
    rfbScreenCleanup(screen);
    return 0;
}
