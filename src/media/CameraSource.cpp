#include "media/CameraSource.h"

#include "media/IMXCameraEncoder.h"

IMXDecoder* CameraSource::createCameraSource(const char* url)
{
    return url ? new IMXCameraEncoder(url) : nullptr;
}
