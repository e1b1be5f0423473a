/*
 * Keeps a remote desktop button's settings and passes changes on to its view. Project parameters
 * arrive by token through setParameter, later changes as commands through executeCommand. A
 * command stores its value in the model first and reaches the view only while that is on screen.
 * Tokens and commands not handled here go to the annotation layer or to the base button.
 */
#include "rfbclient/VirtualPc.h"

#include "base/Logger.h"
#include "event/CommandData.h"
#include "rfbclient/VirtualPcView.h"
#include "ui/widgets/ModelPanelInterface.h"

#include <cstdlib>
#include <memory>

namespace {

// An unsigned decimal kept to 16 bits; anything else gives 0.
uint16_t parseWord(const char* text)
{
    // Missing text and text without leading digits give 0. Parsing stops at the first other
    // character and only the low 16 bits are kept: "80x" gives 80 and "70000" gives 4464.
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return end == text ? 0 : static_cast<uint16_t>(value);
}

} // namespace

VirtualPc::VirtualPc(Model* parent)
    : Button(parent)
    , m_annotation(AnnotationLayer::make(*this))
{
}

VirtualPc::~VirtualPc()
{
    // The layer's drawing asks the view while both live; the view outlives
    // this part of the model.
    if (VirtualPcView* view = getVirtualPcView())
        view->detachAnnotation();
    // Released only after the view has let go of it, while the rest of the model still exists.
    m_annotation.reset();
}

ModelView* VirtualPc::createView(ModelView* parentView)
{
    auto view = std::make_unique<VirtualPcView>(this, dynamic_cast<View*>(parentView));
    // The plain pointer is taken before the move, which leaves the unique_ptr empty. Controllers
    // and geometry follow once the model owns the view, so getVirtualPcView already finds it.
    VirtualPcView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    return made;
}

VirtualPcView* VirtualPc::getVirtualPcView() const
{
    return dynamic_cast<VirtualPcView*>(getView());
}

bool VirtualPc::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    switch (token) {
    case HostToken:
        m_vpcHost = text != nullptr ? text : "";
        return true;
    case PasswordToken:
        m_vpcPassword = text != nullptr ? text : "";
        return true;
    case PortToken:
        m_vpcPort = parseWord(text);
        return true;
    case CompressToken:
        m_compress = parseWord(text);
        return true;
    case ColourDepthToken:
        m_colourDepth = parseWord(text);
        return true;
    case ScaleToFitToken:
        m_scaleToFit = parseWord(text) != 0;
        return true;
    // Accepted but not stored, so the base button does not see the token.
    case UserToken:
        return true;
    case AnnotateToken:
    case AnnotationHostToken:
    case AnnotationPortToken:
        // Without a layer the token is still reported as handled, so a project with annotation
        // settings loads with just a warning.
        if (m_annotation == nullptr) {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Warn,
                "VirtualPc::setParameter no annotation layer installed, token %d dropped", token);
            return true;
        }
        return m_annotation->setParameter(token, text);
    default:
        return Button::setParameter(token, text, attributes, xScale, yScale);
    }
}

void VirtualPc::executeCommand(CommandData& command)
{
    VirtualPcView* view = getVirtualPcView();
    const bool shown = view != nullptr && view->isOnScreen();
    switch (command.id) {
    case SetFocus: {
        const uint16_t word = command.record<CmdWordsRecord>().values[0];
        // Focus is given within the parent, so without a view or a parent the command does
        // nothing.
        if (view == nullptr || getParent() == nullptr)
            return;
        if (word != 0)
            ModelPanelInterface::get()->setInputFocus(getParent(), this);
        else if (getCurrentStateIndex() != 0)
            ModelPanelInterface::get()->releaseInputFocus(getParent(), this);
        return;
    }
    case SetHost: {
        // The text is copied under the lock and handed to the view after it is released, so the
        // view's call does not run with the model locked. SetPassword and SetPort do the same.
        GfString host;
        {
            ModelLock lock(*this);
            m_vpcHost = command.record<CmdTextRecord>().text;
            host = m_vpcHost;
        }
        // Off screen, the new value just stays in the model, where the getters return it.
        if (shown)
            view->setHost(host);
        return;
    }
    case SetPassword: {
        GfString password;
        {
            ModelLock lock(*this);
            m_vpcPassword = command.record<CmdTextRecord>().text;
            password = m_vpcPassword;
        }
        if (shown)
            view->setPassword(password);
        return;
    }
    case SetPort: {
        const uint16_t port = command.record<CmdWordsRecord>().values[0];
        {
            ModelLock lock(*this);
            m_vpcPort = port;
        }
        if (shown)
            view->setPort(port);
        return;
    }
    case SetLogon:
        // Nothing is stored for a logon: off screen the command has no effect. On screen 0 logs
        // off and any other value logs on.
        if (shown) {
            if (command.record<CmdWordsRecord>().values[0] == 0)
                view->logoff();
            else
                view->logon();
        }
        return;
    default:
        // The layer gets the first try; the base button sees the command only when there is no
        // layer or the layer declines it.
        if (m_annotation == nullptr || !m_annotation->executeCommand(command))
            Button::executeCommand(command);
        return;
    }
}
