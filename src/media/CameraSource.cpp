#include "media/CameraSource.h"

#include "media/IMXCameraEncoder.h"
#include "media/IMXTestDecoder.h"

#include <strings.h>

IMXDecoder* CameraSource::create(const char* url)
{
    if (!url)
        return nullptr;
    if (::strncasecmp(url, "local://", 8) == 0)
        return new IMXTestDecoder(url);
    return new IMXCameraEncoder(url);
}
