/*
 * Creates the holder on the first getInstance() call and returns that one afterwards.
 */
#include "phal/PHALKeeper.h"

PHALKeeper* PHALKeeper::m_pInstance = nullptr;

PHALKeeper* PHALKeeper::getInstance()
{
    if (!m_pInstance)
        m_pInstance = new PHALKeeper();
    return m_pInstance;
}
