// A virtual-PC button (project type "virtualPC"): the model of a button that
// shows the desktop of a remote computer inside its rectangle. It keeps the
// connection settings from the project (host, password, port, compression,
// colour depth, scale to fit) and takes the commands that change them and
// log its view on and off.
#pragma once

#include "base/GfString.h"
#include "ui/widgets/AnnotationLayer.h"
#include "ui/widgets/Button.h"

#include <cstdint>
#include <memory>

class VirtualPcView;

class VirtualPc : public Button {
public:
    enum VirtualPcToken : int {
        HostToken = 57,
        PasswordToken = 58,
        PortToken = 59,
        CompressToken = 60,
        ColourDepthToken = 61,
        ScaleToFitToken = 62,
        UserToken = 63
    };
    enum CommandId : uint32_t { SetFocus = 65, SetHost = 76, SetPassword = 77, SetPort = 78, SetLogon = 79 };
    // The annotation tokens, taken by the annotation layer.
    enum AnnotationToken : int { AnnotateToken = 68, AnnotationHostToken = 69, AnnotationPortToken = 70 };
    static constexpr uint16_t c_defaultPort = 5900;

    explicit VirtualPc(Model* parent);
    ~VirtualPc() override;

    ModelView* createView(ModelView* parentView) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;

    VirtualPcView* getVirtualPcView() const;
    // Drawing over the desktop; null when the program installed no maker.
    AnnotationLayer* annotationLayer() const { return m_annotation.get(); }

    // Read under the model mutex.
    const GfString& getHost() const { return m_vpcHost; }
    const GfString& getPassword() const { return m_vpcPassword; }
    uint16_t getPort() const { return m_vpcPort; }
    uint16_t getCompress() const { return m_compress; }
    uint16_t getColourDepth() const { return m_colourDepth; }
    bool getScaleToFit() const { return m_scaleToFit; }

private:
    GfString m_vpcHost;
    GfString m_vpcPassword;
    uint16_t m_vpcPort = c_defaultPort;
    uint16_t m_compress = 0;
    uint16_t m_colourDepth = 24;
    bool m_scaleToFit = false;
    std::unique_ptr<AnnotationLayer> m_annotation;
};
