/*
 * Gives new provider and model records their ids through the shared assignNewId.
 */
#include "model/provider.h"

#include "model/record_id.h"

namespace reelvane::model {

Status Provider::BeforeCreate() {
    return assignNewId(ID);
}
Status Model::BeforeCreate() {
    return assignNewId(ID);
}

} // namespace reelvane::model
