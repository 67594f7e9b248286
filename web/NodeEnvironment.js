// nuvhost.js sees node's environment (its settings folder, language, module path), as nuvhost
// sees its own, and finds the resources where the build tree links them beside bin/.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  Object.assign(ENV, process.env);
  if (!ENV['NUV_RESOURCE_DIR'])
    ENV['NUV_RESOURCE_DIR'] = require('path').join(__dirname, '../share/NUVRbaTurntable/resources');
});
