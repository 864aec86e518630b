#pragma once

namespace StringUtils {}
