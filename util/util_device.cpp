#include "util/util.h"

namespace reef {

void Util::SetDeviceInformation(DEVICE_NAME deviceName, DEVICE_TYPE deviceType) {
    m_DeviceName = deviceName;
    m_DeviceType = deviceType;
}

Util::DEVICE_NAME Util::GetDeviceName() {
    return m_DeviceName;
}

Util::DEVICE_TYPE Util::GetDeviceType() {
    return m_DeviceType;
}

}  // namespace reef
