-- The scripts' side of the native bridge: the host hands the phone's results here by name
-- (NativeBridge.OnLoginCallback reaches BridgeSDK.LoginCallback, and so on).
BridgeSDK = BridgeSDK or {}

local function log(text, ...)
    if LOG then return LOG.Log(text, ...) end
    print(text, ...)
end

-- The bridge, made on its own object when the scene has none.
function BridgeSDK.Bridge()
    if NativeBridge.Instance then return NativeBridge.Instance end
    local go = GameObject.New("NativeBridge")
    GameObject.DontDestroyOnLoad(go)
    return go:AddComponent(NativeBridge)
end

-- Login and payment results carry tokens: they are kept, never logged.
function BridgeSDK.LoginCallback(result)
    BridgeSDK.login = result
    log("BridgeSDK: a login result came ({0} bytes)", #result)
end
function BridgeSDK.PayCallback(result)
    BridgeSDK.pay = result
    log("BridgeSDK: a payment result came ({0} bytes)", #result)
end
function BridgeSDK.PlayAdCallback(placement) log("BridgeSDK: ad done at {0}", placement) end

function BridgeSDK.ShareCallback(result)
    BridgeSDK.shared = (BridgeSDK.shared or 0) + 1
    log("BridgeSDK: share {0}", result)
end

-- Captures the screen and hands the picture to the phone's share sheet (on the desktop the
-- stand-in copies it to <persistent>/Shared).
function BridgeSDK.ShareScreen(owner)
    local shooter = owner:GetComponent(CaptrueScreenShot) or owner:AddComponent(CaptrueScreenShot)
    shooter:CaptureShot(Camera.main, Rect.New(0, 0, Screen.width, Screen.height), function(picture)
        local folder = Application.persistentDataPath .. "/"
        if Util.EncodeTextureToPNG(picture, folder, "share.png") then
            BridgeSDK.Bridge():Share("ShareImage", folder .. "share.png")
        end
    end)
end

return BridgeSDK
