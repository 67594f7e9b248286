// The application's own header: no folder below it may include it.
#pragma once
