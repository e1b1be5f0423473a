/*
 * Hands each touch on to the connection with the point cut to whole pixels, as long as the atomic
 * flag is on; the view turns it off outside annotation mode. Model and connection are borrowed,
 * not owned.
 */
#include "annotation/AnnotationController.h"

#include "annotation/AnnotationConnection.h"
#include "event/MouseEvent.h"

AnnotationController::AnnotationController(Button* model, AnnotationConnection* connection)
    : m_model(model)
    , m_connection(connection)
{
}

void AnnotationController::press(MouseEvent* event)
{
    if (m_enabled.load())
        m_connection->penDown(int(event->getPoint().x), int(event->getPoint().y));
}

void AnnotationController::release(MouseEvent* event)
{
    if (m_enabled.load())
        m_connection->penUp(int(event->getPoint().x), int(event->getPoint().y));
}

void AnnotationController::move(MouseEvent* event)
{
    if (m_enabled.load())
        m_connection->penMove(int(event->getPoint().x), int(event->getPoint().y));
}
