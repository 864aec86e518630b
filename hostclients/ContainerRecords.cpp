#include "hostclients/ContainerRecords.h"

#include <utility>

#include "hostclients/ContainerRecordsFields.h"

using namespace RecordCodec;

const FieldList<ActionReceiverClientInfo>& ActionReceiverFields() {
    using A = ActionReceiverClientInfo;
    static const FieldList<A> fields = {
        Text("id", "//ActionReceiverClientInfo/id", &A::id),
        Text("version", "//ActionReceiverClientInfo/version", &A::version),
        Text("instanceId", "//ActionReceiverClientInfo/instanceId", &A::instanceId),
    };
    return fields;
}

namespace {

const FieldList<ORVJumpUrlData>& JumpUrlFields() {
    using J = ORVJumpUrlData;
    // Written only; the container never sends this document back.
    static const FieldList<J> fields = {
        Text("clientId", "", &J::clientId),
        Text("redirectURI", "", &J::redirectURI),
        Text("scope", "", &J::scope),
        Text("responseType", "", &J::responseType),
        Text("proxyUserName", "", &J::proxyUserName),
        Text("proxyPassword", "", &J::proxyPassword),
        Text("errorHandlingEnabled", "", &J::errorHandlingEnabled),
    };
    return fields;
}

using Argument = std::pair<std::string, std::string>;

const FieldList<SelfUpdateData>& SelfUpdateFields() {
    static const FieldList<SelfUpdateData> fields = {
        List<SelfUpdateData, Argument>(
            "arguments", "argument", "",
            [](const SelfUpdateData& d, const std::function<void(const Argument&)>& each) {
                for (const auto& entry : d.arguments) each(Argument(entry.first, entry.second));
            },
            nullptr, {Text("key", "", &Argument::first), Text("value", "", &Argument::second)}),
    };
    return fields;
}

const FieldList<ProxyCredentials>& ProxyCredentialsFields() {
    using P = ProxyCredentials;
    static const FieldList<P> fields = {
        Text("proxy-user", "/proxy-preferences/proxy-user", &P::user),
        Text("proxy-password", "/proxy-preferences/proxy-password", &P::password),
    };
    return fields;
}

}  // namespace

std::string ORVJumpUrlData::toXmlString() const {
    return Write("<JumpUrlData/>", JumpUrlFields(), *this);
}

std::string SelfUpdateData::toXmlString() const {
    return Write("<SelfUpdateData/>", SelfUpdateFields(), *this);
}

bool ProxyCredentials::parseXml(const std::string& xml) {
    // Another document is not an answer about credentials: failure, nothing read.
    return Read(xml, ProxyCredentialsFields(), *this, Missing::KeepDefault, "proxy-preferences");
}
