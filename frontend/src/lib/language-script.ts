// Runs inline in <head>. The markup is pre-rendered in Chinese; with English stored, the page stays
// hidden until it shows English (at most 3 s), rather than flashing the Chinese texts first.
export const languageScript = `(function(){try{if(localStorage.getItem("reelvane-language")==="en"){var d=document.documentElement;d.lang="en";d.dataset.languagePending="";setTimeout(function(){delete d.dataset.languagePending},3000)}}catch(e){}})();`;
