#pragma once
// Resource numbers of the front end, shared by its .rc and its code.

#define IDI_FRONTEND 100
// The preview picture, of the type "JPEGFILE".
#define IDR_PREVIEW_PICTURE 150
// The front end's copy of "Languages.xml" (RCDATA).
#define IDR_LANGUAGES 200
