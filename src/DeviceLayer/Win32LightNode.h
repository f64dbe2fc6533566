// The light: a kind, a colour, an ambient colour, a position, a direction and an
// enable flag. On request it takes its position and direction into a camera's view
// space and aims a shadow camera from there. The engine side reaches it through the
// CLightNode wrapper, which makes it a scene node.
#pragma once

#include <cstdint>

class ICameraNode;

class ILightNode {
public:
    virtual ~ILightNode() = default;

    // Lights do not change over time: both updates do nothing.
    virtual void Update(float frames) = 0;
    virtual void UpdateMicroseconds(uint32_t microseconds) = 0;
    virtual void Idle() = 0;
    // The kind is stored and answered, never interpreted (the game's light is kind 2).
    virtual int32_t SetKind(int32_t kind) = 0;
    virtual int32_t GetKind() const = 0;
    virtual void SetColor(float r, float g, float b) = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    // Stored as given, not normalised.
    virtual void SetDirection(float x, float y, float z) = 0;
    // Four stored values that nothing reads back.
    virtual void SetValueA(float value) = 0;
    virtual void SetValueB(float value) = 0;
    virtual void SetAmbient(float r, float g, float b) = 0;
    virtual void SetValueC(float value) = 0;
    virtual void SetValueD(float value) = 0;
    // With V the camera's view: view position = V (position, 1), view direction =
    // normalised V (direction, 0). A null camera does nothing.
    virtual void TransformToView(ICameraNode* camera) = 0;
    // Perspective mode on, then a look-at from the view position along the view
    // direction with up (0, 1, 0). A null camera does nothing.
    virtual void SetupShadowCamera(ICameraNode* camera) = 0;
    virtual const float* GetPosition() const = 0;
    virtual const float* GetDirection() const = 0;
    virtual const float* GetViewPosition() const = 0;
    virtual const float* GetViewDirection() const = 0;
    // Euclidean distance from the point to the position.
    virtual float DistanceTo(float x, float y, float z) const = 0;
    virtual bool SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
};

class IWin32LightNode : public ILightNode {
public:
    void Update(float) override {}
    void UpdateMicroseconds(uint32_t microseconds) override;
    void Idle() override {}
    int32_t SetKind(int32_t kind) override { return kind_ = kind; }
    int32_t GetKind() const override { return kind_; }
    void SetColor(float r, float g, float b) override;
    void SetPosition(float x, float y, float z) override;
    void SetDirection(float x, float y, float z) override;
    void SetValueA(float value) override { valueA_ = value; }
    void SetValueB(float value) override { valueB_ = value; }
    void SetAmbient(float r, float g, float b) override;
    void SetValueC(float value) override { valueC_ = value; }
    void SetValueD(float value) override { valueD_ = value; }
    void TransformToView(ICameraNode* camera) override;
    void SetupShadowCamera(ICameraNode* camera) override;
    const float* GetPosition() const override { return position_; }
    const float* GetDirection() const override { return direction_; }
    const float* GetViewPosition() const override { return viewPosition_; }
    const float* GetViewDirection() const override { return viewDirection_; }
    float DistanceTo(float x, float y, float z) const override;
    bool SetEnabled(bool enabled) override { return enabled_ = enabled; }
    bool IsEnabled() const override { return enabled_; }

    const float* GetColor() const { return color_; }
    const float* GetAmbient() const { return ambient_; }
    float GetValueC() const { return valueC_; }
    float GetValueD() const { return valueD_; }

private:
    int32_t kind_ = 0;
    float color_[3] = {0.0f, 0.0f, 0.0f};
    float valueA_ = 0.0f;
    float valueB_ = 0.0f;
    float ambient_[3] = {0.0f, 0.0f, 0.0f};
    float valueC_ = 0.0f;
    float valueD_ = 0.0f;
    float position_[3] = {0.0f, 0.0f, 0.0f};
    float direction_[3] = {0.0f, 0.0f, -1.0f};
    float viewPosition_[3] = {0.0f, 0.0f, 0.0f};
    float viewDirection_[3] = {0.0f, 0.0f, 0.0f};
    bool enabled_ = false;
};
