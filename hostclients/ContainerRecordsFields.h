#pragma once
// Field lists shared by several container records (for the record sources only).
#include "hostclients/ContainerRecords.h"
#include "hostclients/RecordCodec.h"

// id, version, instanceId, each read from the first ActionReceiverClientInfo anywhere.
const RecordCodec::FieldList<ActionReceiverClientInfo>& ActionReceiverFields();

// The ActionReceiverClientInfo element of a record, written even when its texts are empty.
template <typename R>
RecordCodec::Field<R> ActionReceiverField(ActionReceiverClientInfo R::*member) {
    return RecordCodec::Group<R, ActionReceiverClientInfo>("ActionReceiverClientInfo", member,
                                                           ActionReceiverFields());
}
