// Two layers cross-faded by the layer weight.
void main()
{
    vec4 upper = texture(AlbedoTexture, voutTexCoord + ParamUVAdd0);
    vec4 lower = texture(AlbedoTexture1, voutTexCoord + ParamUVAdd1);
    vec4 colour = mix(upper, lower, ParamLayerT) * ParamColorAll;
    if (colour.a < 0.01) discard;
    fragColor = colour;
}
