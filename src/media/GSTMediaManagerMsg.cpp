#include "media/GSTMediaManagerMsg.h"

GSTMediaManagerMsg::~GSTMediaManagerMsg() = default;
