import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useSearchParams } from "react-router";
import { useDefaults, useProvidersConfig } from "@/hooks/use-create-settings";
import { EMPTY_FORM, type CreateFormValues } from "../lib/form";
import { applyQuery, defaultForm, initialState } from "../lib/initial-state";
import { FALLBACK_DEFAULTS, providerOptions } from "@/lib/providers";
import { readSavedForm, removeSavedForm, restoreSavedForm, writeSavedForm } from "../lib/saved-form";
import { useHydrated } from "@/hooks/use-hydrated";
import { useFormState } from "./use-form-state";

const settled = (q: { status: string; fetchStatus: string }) => q.status !== "pending" && q.fetchStatus === "idle";

/**
 * The create form's values and reference images: restored from storage, prefilled from the query,
 * and written back to storage on every change once the page has initialised.
 */
export function useCreateForm() {
  const hydrated = useHydrated();
  const [params] = useSearchParams();
  const catalogue = useProvidersConfig();
  const defaultsQuery = useDefaults();
  const options = useMemo(() => providerOptions(catalogue.data), [catalogue.data]);
  const defaults = defaultsQuery.data ?? FALLBACK_DEFAULTS;
  const loaded = settled(catalogue) && settled(defaultsQuery);

  const { state, setState, entry, setField, setProvider, addImages, removeImage } = useFormState(options, {
    form: EMPTY_FORM,
    images: [],
  });
  const [initialised, setInitialised] = useState(false);
  // Set when the stored form was just removed, so the change that came with it is not saved again.
  const skipSave = useRef(false);

  // Until the catalogue is there, the stored values show, without images.
  useEffect(() => {
    if (hydrated) setState({ form: restoreSavedForm(readSavedForm()).form, images: [] });
  }, [hydrated, setState]);

  useEffect(() => {
    if (!hydrated || !loaded || initialised) return;
    setState(initialState(restoreSavedForm(readSavedForm()), params, options, defaults));
    setInitialised(true);
  }, [hydrated, loaded, initialised, params, options, defaults, setState]);

  useEffect(() => {
    if (!initialised) return;
    if (skipSave.current) {
      skipSave.current = false;
      return;
    }
    writeSavedForm(state.form, state.images);
  }, [initialised, state]);

  /** Back to `form` with no images, and nothing kept in storage. */
  const clear = useCallback(
    (form: CreateFormValues) => {
      skipSave.current = true;
      setState({ form, images: [] });
      removeSavedForm();
    },
    [setState],
  );

  /** Lays fields given as the create page's query ("生成同款") over the form. */
  const fill = useCallback(
    (query: URLSearchParams) => setState((s) => applyQuery(s, query, options)),
    [options, setState],
  );

  const reset = useCallback(() => clear(defaultForm(options, defaults)), [clear, options, defaults]);
  const clearAfterSubmit = useCallback(() => clear(EMPTY_FORM), [clear]);

  return {
    form: state.form,
    images: state.images,
    initialised,
    options,
    entry,
    setField,
    setProvider,
    addImages,
    removeImage,
    reset,
    fill,
    clearAfterSubmit,
  };
}

export type CreateFormApi = ReturnType<typeof useCreateForm>;
