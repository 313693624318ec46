// The Oracle client driver: the data-access layer's driver for real servers through an installed
// Oracle client (a full home or an Instant Client), loaded at run time from the chosen home.
#pragma once
#include <QString>

namespace oda::oci {

// Registers the driver kind "oci" with oda::RegisterDriver.
void RegisterOciDriver();

// The connect identifier for a Direct service text: "host:port:sid" or "host:port:SN=service"
// gives an EZConnect descriptor; EOraError 12154 when the text is not of that shape.
QString DirectDescriptor(const QString &service, int ipVersion);

} // namespace oda::oci
