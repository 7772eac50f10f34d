#pragma once
// The access authority: admits or refuses the page's plugin calls.

namespace trama {

class AccessAuthority {};

}  // namespace trama
