// Stand-in for the framework object until it lands: each operation is recorded.
#pragma once

class CFramework {
public:
    CFramework() = default;
    virtual ~CFramework() = default;
    virtual bool Initialize();
    virtual void Finalize();
    virtual void BeginFrame();
    virtual void PadUpdate();
    virtual bool KeepRunning();
};
