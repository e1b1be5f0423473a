// The text type of the XML layer. The program's own string type is coming;
// until it lands this alias keeps the XML layer's interfaces in one place.
#pragma once

#include <string>

using XmlString = std::string;
