# Puts the page's other files beside its ringsweep.js in FOLDER: index.html,
# the web app manifest, the icons from data/icons and the service worker,
# whose version is a hash of all of them, so that every change of any file
# makes a new worker. Takes: SOURCE_DIR, FOLDER.
file(COPY_FILE "${SOURCE_DIR}/web/index.html" "${FOLDER}/index.html")
file(COPY_FILE "${SOURCE_DIR}/web/manifest.json" "${FOLDER}/manifest.json")
file(MAKE_DIRECTORY "${FOLDER}/icons")
foreach(size 32x32 48x48 64x64 128x128 256x256)
  file(COPY_FILE "${SOURCE_DIR}/data/icons/hicolor/${size}/apps/ringsweep.png"
       "${FOLDER}/icons/${size}.png")
endforeach()
file(COPY_FILE "${SOURCE_DIR}/data/icons/hicolor/scalable/apps/ringsweep.svg"
     "${FOLDER}/icons/scalable.svg")

set(files index.html ringsweep.js manifest.json icons/32x32.png icons/48x48.png icons/64x64.png
    icons/128x128.png icons/256x256.png icons/scalable.svg)
set(hashes "")
foreach(file IN LISTS files)
  file(SHA256 "${FOLDER}/${file}" hash)
  string(APPEND hashes "${hash} ${file}\n")
endforeach()
string(SHA256 PAGE_VERSION "${hashes}")
string(SUBSTRING "${PAGE_VERSION}" 0 16 PAGE_VERSION)
# The page's address itself too, which is index.html.
list(TRANSFORM files PREPEND "'")
list(TRANSFORM files APPEND "'")
list(JOIN files ", " PAGE_FILES)
set(PAGE_FILES "'./', ${PAGE_FILES}")
configure_file("${SOURCE_DIR}/web/service-worker.js" "${FOLDER}/service-worker.js" @ONLY)
