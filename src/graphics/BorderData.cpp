/*
 * Both constructors allocate a bitmaps object, so m_bitmaps is not null and the accessors
 * dereference it unchecked.
 */
#include "graphics/BorderData.h"

BorderData::BorderData()
    : m_bitmaps(std::make_shared<BorderBitmaps>())
{
}

BorderData::BorderData(const GfString& name, const BorderSource& source)
    : m_name(name)
    , m_bitmaps(std::make_shared<BorderBitmaps>(name, source))
{
}

BorderData::~BorderData() = default;
