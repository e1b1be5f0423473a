#include "graphics/OpenGLControlThread.h"

#include "base/Logger.h"
#include "graphics/OpenGLMsg.h"

OpenGLControlThread* OpenGLControlThread::getInstance()
{
    // Never destroyed: the frame buffer may post to it until the end.
    static OpenGLControlThread* instance = new OpenGLControlThread;
    return instance;
}

void OpenGLControlThread::init(uint16_t width, uint16_t height, uint16_t stride, int rotation, int extraLines)
{
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_rotation = rotation;
    m_extraLines = extraLines;
    Logger::Instance()->Print("%s: Width: %d Height: %d Stride: %d Rotation: %d ExtraLines: %d\n",
        "OpenGLControlThread::init", width, height, stride, rotation, extraLines);
}

void OpenGLControlThread::addMsg(OpenGLMsg* msg)
{
    if (m_queue.size() > c_maxWaiting) {
        delete msg;
        Logger::Instance()->Print("%s(%d):Exceeded msg queue limit. Deleting", "OpenGLControlThread::addMsg", __LINE__);
        return;
    }
    m_queue.addMsg(msg);
}

OpenGLMsg* OpenGLControlThread::getMsg(int ms)
{
    return static_cast<OpenGLMsg*>(m_queue.getMsg(ms));
}
