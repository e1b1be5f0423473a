// What a resource reaches of the application, handed by its maker: the
// media manager that plays a stream the resource hands over, and the
// intercom and the SIP user agent whose call audio a stream's frames yield
// to.
#pragma once

#include "core/ServiceRef.h"

class IntercomInterface;
class ISipUserAgent;
class MediaManagerInterface;

struct UrlServices {
    ServiceRef<MediaManagerInterface> media;
    ServiceRef<IntercomInterface> intercom;
    ServiceRef<ISipUserAgent> sipUserAgent;
};
