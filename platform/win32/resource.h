// Resource identifiers shared by the resource script and the backend.
#pragma once

// The program's icon; the lowest identifier, so it is also the icon that the
// shell shows for the program file.
#define JWW_IDI_MAIN 1
