#include "kv/KvCLIPrinter.h"
#include "media/IMXCameraManager.h"
#include "media/IMXDecoder.h"
#include "media/IMXGstMediaManager.h"
#include "telnet/IMXTelnetCommands.h"
#include "telnet/TelnetServices.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <strings.h>

namespace {

// The image settings that take a value, in the order the field is compared;
// each field matches over its first three letters.
struct CameraField {
    const char* name;
    bool (IMXCameraManager::*set)(int);
};

constexpr CameraField c_fields[] = {
    { "whitebalance", &IMXCameraManager::setWhiteBalanceTemp },
    { "brightness", &IMXCameraManager::setBrightness },
    { "contrast", &IMXCameraManager::setContrast },
    { "backlight-compensation", &IMXCameraManager::setBacklightCompensation },
    { "gamma", &IMXCameraManager::setGamma },
    { "hue", &IMXCameraManager::setHue },
    { "saturation", &IMXCameraManager::setSaturation },
    { "sharpness", &IMXCameraManager::setSharpness },
};

// A decimal word (no number gives 0), held to the range of int.
int decimal(const char* word)
{
    const long value = std::strtol(word, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

bool matches(const char* field, const char* name, std::size_t letters)
{
    return strncasecmp(field, name, letters) == 0;
}

IMXGstMediaManager* mediaManager(void* context)
{
    const TelnetServices* services = IMXTelnetCommands::servicesOf(context);
    return services ? dynamic_cast<IMXGstMediaManager*>(services->mediaManager.get()) : nullptr;
}

// The manager, or null after telling the console there is none.
IMXGstMediaManager* managerFor(void* context, KvCLIPrinter* printer)
{
    IMXGstMediaManager* media = mediaManager(context);
    if (!media)
        printer->print("\r\nNo manager!\r\n");
    return media;
}

bool cameraActive(IMXGstMediaManager& media)
{
    bool active = false;
    media.withActiveEncoder([&](IMXDecoder* source) { active = source != nullptr; });
    return active;
}

} // namespace

void IMXTelnetCommands::videoInterval(void* context, KvCLIPrinter* printer, int argc, char** argv)
{
    IMXGstMediaManager* media = mediaManager(context);
    if (!media) {
        printer->print("\r\nNo Media Manager!\r\n");
        return;
    }
    if (argc < 4) {
        printer->print("No Video restart interval specified\r\n");
        return;
    }
    int minutes = decimal(argv[3]);
    if (minutes > c_maxVideoInterval || minutes < 0)
        minutes = 0;
    media->setRestartInterval(minutes);
    printer->print("Video restart interval set to %d minutes\r\n", minutes);
}

void IMXTelnetCommands::videoRestart(void* context, KvCLIPrinter* printer, int argc, char** argv)
{
    IMXGstMediaManager* media = managerFor(context, printer);
    if (!media || argc < 3)
        return;
    printer->print("\r\nRestarting %s\r\n", argv[2]);
    media->restart(GfString(argv[2]));
}

void IMXTelnetCommands::videoStats(void* context, KvCLIPrinter* printer, int, char**)
{
    if (IMXGstMediaManager* media = managerFor(context, printer))
        media->printStats(*printer);
}

void IMXTelnetCommands::cameraSet(void* context, KvCLIPrinter* printer, int argc, char** argv)
{
    IMXGstMediaManager* media = managerFor(context, printer);
    if (!media || argc < 3)
        return;
    if (!cameraActive(*media)) {
        printer->print("Camera not active\r\n");
        return;
    }
    IMXCameraManager* camera = IMXCameraManager::getInstance();
    const char* field = argv[2];
    bool success = false;
    if (matches(field, "defaults", 3)) {
        camera->setDefaults();
        success = true;
    } else if (matches(field, "stats", 5)) {
        media->printStats(*printer);
        success = true;
    }
    int value = 0;
    if (argc >= 4) {
        value = decimal(argv[3]);
        const CameraField* setting = nullptr;
        for (const CameraField& row : c_fields)
            if (!setting && matches(field, row.name, 3))
                setting = &row;
        if (matches(field, "autowhitebalance", 7)) {
            camera->setAutoWhiteBalance(value == 1);
            success = true;
        } else if (setting) {
            success = (camera->*setting->set)(value);
        } else {
            value = 0;
        }
    }
    if (success)
        printer->print("%s %s set to %d\r\n", field, "successfully ", value);
    else
        printer->print("Unsupported command %s or value out of range\r\n", field);
}
