#include "media/CardDigitalVideo.h"
#include "media/CardManager.h"
#include "program/IMXPHALProgramServices.h"
#include "program/ProgramVideoBox.h"

void IMXPHALProgramServices::installVideoCard()
{
    CardManager* manager = CardManager::getInstance();
    if (!m_videoBox) {
        m_videoBox
            = std::make_unique<ProgramVideoBox>([this] { return m_setup; }, [this] { return m_vorpManager.get(); });
        manager->setHost(m_videoBox.get());
    }
    // Installed whether or not the box is enabled: every request checks the
    // setting, so switching the box on needs no new card.
    manager->setCard(std::make_unique<CardDigitalVideo>(0, manager));
}

void IMXPHALProgramServices::releaseVideoBox()
{
    if (m_videoBox)
        CardManager::getInstance()->setHost(nullptr);
    m_videoBox.reset();
}

void IMXPHALProgramServices::startVideoCards()
{
    CardManager::getInstance()->start();
}

void IMXPHALProgramServices::checkVideoBox()
{
    CardManager::getInstance()->checkBreakoutBox();
}
